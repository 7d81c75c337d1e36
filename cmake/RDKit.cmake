# RDKit's Debian package ships no CMake config: find its headers and the
# libraries named in TARNEL_RDKIT_WANTED, and make them one interface target,
# tarnel_rdkit (its headers as system headers: they are not warning-clean
# under our flags). TARNEL_HAVE_RDKIT says whether everything was found.
set(TARNEL_RDKIT_WANTED MolStandardize SmilesParse FileParsers Depictor Descriptors Fingerprints
    ChemTransforms SubstructMatch GraphMol RDGeometryLib DataStructs RDGeneral)
find_path(RDKIT_INCLUDE_DIR GraphMol/RWMol.h PATH_SUFFIXES rdkit)
find_path(TARNEL_BOOST_INCLUDE_DIR boost/version.hpp)
set(TARNEL_HAVE_RDKIT ON)
set(TARNEL_RDKIT_LIBS "")
foreach(component ${TARNEL_RDKIT_WANTED})
  find_library(RDKIT_${component}_LIB NAMES RDKit${component})
  if(RDKIT_${component}_LIB)
    list(APPEND TARNEL_RDKIT_LIBS ${RDKIT_${component}_LIB})
  else()
    set(TARNEL_HAVE_RDKIT OFF)
  endif()
endforeach()
if(NOT RDKIT_INCLUDE_DIR OR NOT TARNEL_BOOST_INCLUDE_DIR)
  set(TARNEL_HAVE_RDKIT OFF)
endif()
if(TARNEL_HAVE_RDKIT AND NOT TARGET tarnel_rdkit)
  add_library(tarnel_rdkit INTERFACE)
  target_include_directories(tarnel_rdkit SYSTEM INTERFACE ${RDKIT_INCLUDE_DIR} ${TARNEL_BOOST_INCLUDE_DIR})
  target_link_libraries(tarnel_rdkit INTERFACE ${TARNEL_RDKIT_LIBS})
endif()
