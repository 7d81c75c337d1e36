#pragma once
// What the fast evaluation reads of a model: its two networks, the options, the
// vocabulary and cell contents its rooted graphs are built with, and the loss
// it trains with. The model owns all of it; a view is made for a call, not kept.

#include <string>
#include <vector>

#include "RootedGraphs.h"

class NNt;
class OutputLoss;
class myOptions;

struct ModelView {
  NNt& mnn;  // the per-atom network
  NNt& onn;  // the output network
  const myOptions& options;
  const std::vector<std::string>& vocabulary;  // atom symbols, in the element group's order
  RootedGraphs::Inputs cells;                  // what each cell holds
  const OutputLoss& loss;
  int properties;  // 1: the output network takes logP as an attribute
};
