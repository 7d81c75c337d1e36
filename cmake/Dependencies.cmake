# The optional dependencies, looked up once before any folder is added, so each
# folder decides what it builds from these variables and never from which
# targets another folder happened to define before it.
#   TARNEL_HAVE_RDKIT    RDKit and Boost headers and RDKit's libraries
#                        (RDKIT_INCLUDE_DIR, TARNEL_BOOST_INCLUDE_DIR, RDKIT_LIBRARIES)
#   TARNEL_HAVE_DRAWING  also RDKit's drawing library and cairo
#                        (RDKIT_MolDraw2D_LIBRARY, TARNEL_CAIRO_INCLUDE_DIR, TARNEL_CAIRO_LIBRARY)
# RDKit's Debian package ships no CMake config, so headers and libraries are
# looked up directly.
find_path(RDKIT_INCLUDE_DIR GraphMol/RWMol.h PATH_SUFFIXES rdkit)
set(TARNEL_RDKIT_COMPONENTS MolStandardize SmilesParse FileParsers Depictor Descriptors PartialCharges Fingerprints
    ChemTransforms SubstructMatch GraphMol RDGeometryLib DataStructs RDGeneral)
set(RDKIT_LIBRARIES "")
set(RDKIT_MISSING "")
foreach(component ${TARNEL_RDKIT_COMPONENTS})
  find_library(RDKIT_${component}_LIBRARY NAMES RDKit${component})
  if(RDKIT_${component}_LIBRARY)
    list(APPEND RDKIT_LIBRARIES ${RDKIT_${component}_LIBRARY})
  else()
    list(APPEND RDKIT_MISSING RDKit${component})
  endif()
endforeach()
find_path(TARNEL_BOOST_INCLUDE_DIR boost/version.hpp)

set(TARNEL_HAVE_RDKIT OFF)
if(RDKIT_INCLUDE_DIR AND NOT RDKIT_MISSING AND TARNEL_BOOST_INCLUDE_DIR)
  set(TARNEL_HAVE_RDKIT ON)
  message(STATUS "RDKit headers in ${RDKIT_INCLUDE_DIR}")
  # One target for all of RDKit; its headers as system headers, since they are
  # not warning-clean under our flags.
  add_library(tarnel_rdkit INTERFACE)
  target_include_directories(tarnel_rdkit SYSTEM INTERFACE ${RDKIT_INCLUDE_DIR} ${TARNEL_BOOST_INCLUDE_DIR})
  target_link_libraries(tarnel_rdkit INTERFACE ${RDKIT_LIBRARIES})
else()
  message(STATUS "RDKit or Boost not found (headers: ${RDKIT_INCLUDE_DIR}, missing libraries: "
                 "${RDKIT_MISSING}): tarnelConvert, tarnel, tarnelExplain and the Python module are "
                 "not built; tools/setup.sh installs librdkit-dev and libboost-dev")
endif()

set(TARNEL_HAVE_DRAWING OFF)
if(TARNEL_HAVE_RDKIT)
  find_library(RDKIT_MolDraw2D_LIBRARY NAMES RDKitMolDraw2D)
  find_path(TARNEL_CAIRO_INCLUDE_DIR cairo.h PATH_SUFFIXES cairo)
  find_library(TARNEL_CAIRO_LIBRARY NAMES cairo)
  if(RDKIT_MolDraw2D_LIBRARY AND TARNEL_CAIRO_INCLUDE_DIR AND TARNEL_CAIRO_LIBRARY)
    set(TARNEL_HAVE_DRAWING ON)
  else()
    message(STATUS "RDKitMolDraw2D or cairo.h not found: tarnelExplain and explanations are not "
                   "built (tools/setup.sh installs librdkit-dev and libcairo2-dev)")
  endif()
endif()

find_package(Threads REQUIRED)

# XGBoost's C library. Looked up directly: the CMake config of Debian's
# libxgboost-dev names the command-line program of another package.
find_path(TARNEL_XGBOOST_INCLUDE_DIR xgboost/c_api.h)
find_library(TARNEL_XGBOOST_LIBRARY NAMES xgboost)
set(TARNEL_HAVE_XGBOOST OFF)
if(TARNEL_XGBOOST_INCLUDE_DIR AND TARNEL_XGBOOST_LIBRARY)
  set(TARNEL_HAVE_XGBOOST ON)
  add_library(tarnel_xgboost INTERFACE)
  target_include_directories(tarnel_xgboost SYSTEM INTERFACE ${TARNEL_XGBOOST_INCLUDE_DIR})
  target_link_libraries(tarnel_xgboost INTERFACE ${TARNEL_XGBOOST_LIBRARY})
else()
  message(STATUS "XGBoost not found: the boosted-trees head is not built (tools/setup.sh installs libxgboost-dev)")
endif()
