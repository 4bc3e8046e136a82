/* Compiled as strict C99: the public header must stand on its own in C, with
 * every record layout check holding there as well. */
#include <vantrel/vantrel.h>

int main(void) { return 0; }
