// A PostgreSQL server with the fleet's schema for a test written in
// another language: prints "url URL" (the servers' role) and "passfile
// PATH" (the password file to name in PGPASSFILE), then "ready", and keeps
// the server until its standard input ends; then stops and removes it.
// Exits 77 where PostgreSQL cannot be had here.
#include <cstdio>
#include <iostream>
#include <string>

#include "pg_cluster.h"

int main() {
  std::string why;
  if (!vantrel::test::PgCluster::Available(why)) {
    std::printf("skipped: %s\n", why.c_str());
    return 77;
  }
  auto cluster = vantrel::test::PgCluster::Start({}, why);
  if (!cluster) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  try {
    cluster->Init();
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::printf("url %s\npassfile %s\nready\n", cluster->ServerUrl().c_str(),
              cluster->PasswordFile().c_str());
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
