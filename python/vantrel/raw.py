"""The library's C functions as they are, with their prototypes declared.

``vantrel.raw.KQ_GetPLU(link, -1)`` calls the export directly: results are
the library's own (1, 0, counts, handles as integers), nothing is converted
and nothing raises except ctypes' own argument checks. The records are in
``vantrel.records``. Use this when the Pythonic surface lacks something; the
library's thread rule then is the caller's to keep.
"""

from ._library import PROTOTYPES, ProgressHandler, function, load  # noqa: F401
from .records import *  # noqa: F401,F403


def __getattr__(name):
    if name in PROTOTYPES:
        return function(name)
    raise AttributeError("module %r has no attribute %r" % (__name__, name))


def __dir__():
    return sorted(list(globals()) + list(PROTOTYPES))
