#pragma once
// A molecule's Bemis-Murcko scaffold (its rings and the chains that join
// them, side chains removed) as canonical SMILES: the key that keeps a
// chemical series together in a scaffold split. Acyclic molecules have the
// empty scaffold and so form one group.

#include <string>

namespace RDKit {
class ROMol;
}

namespace tarnel {

std::string murckoScaffold(const RDKit::ROMol& mol);

}  // namespace tarnel
