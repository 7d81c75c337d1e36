// The extension tarnel._tarnel: a thin binding over the front door's library.
#include <pybind11/pybind11.h>

namespace py = pybind11;

PYBIND11_MODULE(_tarnel, m) {
  m.doc() = "tarnel's C++ library";
  m.attr("__version__") = "0.0.0";
}
