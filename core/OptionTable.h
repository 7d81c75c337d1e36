#pragma once
// The one table of model options: every key of a myOptions file, once.
//
// A row is X(key, type, default, low, lowOpen, high, flag, python, help):
//   key      the word in a myOptions file, and the member's name
//   type     int or double
//   default  the value of tarnel, tarnelCV and Python when no option gives one
//   low      the least value accepted; above it only, when lowOpen is 1
//   high     the largest value accepted
//   flag     the command-line option of tarnel train and tarnel cv ("" when the
//            program sets the value itself)
//   python   the estimator's parameter ("" as for flag)
//   help     one line for --help and docs/options.md
//
// The batch trainer reads the first list with its own reader; the second, the
// model extensions, it reads from this table. An extension holds a whole
// number and is 0 when absent: absent means the original model, bit for bit.
// Adding an extension is one row here and the code that uses it.
//
// The third list, the training levers, are reals that only change how the
// weights are learnt: 0 when absent (the original training), written only when
// set, like an extension, but not recorded in a model's extensions file.

#include <limits>

#define TARNEL_NO_LIMIT (std::numeric_limits<double>::infinity())

#define TARNEL_CORE_OPTIONS(X)                                                                           \
  X(classes, int, 1, 1, 0, 2147483647, "", "", "read and echoed; the trainer refuses 0")                      \
  X(ONN_OUTPUTS_NUMBER, int, 1, 1, 0, 1024, "", "", "outputs of the output network")                          \
  X(ONN_HIDDEN_UNITS, int, 15, 1, 0, 1024, "output-hidden-units", "onn_hidden_units",                         \
    "hidden units of the output network")                                                                     \
  X(MNN_OUTPUTS_NUMBER, int, 20, 1, 0, 1024, "state-size", "mnn_outputs_number",                              \
    "outputs of the per-atom network: the size of an atom's state")                                           \
  X(MNN_HIDDEN_UNITS, int, 15, 1, 0, 1024, "hidden-units", "mnn_hidden_units",                                \
    "hidden units of the per-atom network")                                                                   \
  X(seed, int, 1, -2147483647, 0, 2147483647, "seed-base", "seed",                                            \
    "seed of the weights of model 0; model k gets seed + k")                                                  \
  X(epsilon, double, 0.0033, 0, 1, TARNEL_NO_LIMIT, "learning-rate", "epsilon",                               \
    "learning rate of the first epoch")                                                                       \
  X(nEpochs, int, 150, 1, 0, 2147483647, "epochs", "n_epochs", "training epochs")                             \
  X(batchBlocks, int, 10, 1, 0, 2147483647, "batch-size", "batch_blocks",                                     \
    "molecules between two weight updates")                                                                   \
  X(folds, int, 10, -2147483647, 0, 2147483647, "", "",                                                       \
    "read and echoed; tarnel writes 1, tarnelCV the number of folds")                                         \
  X(epsilonMin, double, 0.0007, 0, 0, TARNEL_NO_LIMIT, "learning-rate-min", "epsilon_min",                    \
    "learning rate reached after epsEpoch epochs; at most epsilon")                                           \
  X(epsEpoch, int, 150, 1, 0, 2147483647, "rate-epochs", "eps_epoch",                                         \
    "epochs over which the rate falls from epsilon to epsilonMin")                                            \
  X(properties, int, 1, 0, 0, 1, "logp-input", "properties", "1: logP is an input of the output network")

#define TARNEL_EXTENSION_OPTIONS(X)                                                                           \
  X(childSums, int, 1, 0, 0, 1, "child-sums", "child_sums",                                                   \
    "children's states summed per bond type instead of one ordered slot each")                                \
  X(atomInputs, int, 1, 0, 0, 1, "atom-inputs", "atom_inputs",                                                \
    "each atom also sees its neighbours, hydrogens, charge, ring membership and aromaticity")                  \
  X(parentBond, int, 0, 0, 0, 1, "parent-bond", "parent_bond", "each node also sees the bond to its parent")  \
  X(adam, int, 1, 0, 0, 1, "adam", "adam", "Adam steps instead of the clipped rule")                          \
  X(linearOutput, int, 1, 0, 0, 1, "linear-output", "linear_output",                                          \
    "the output unit is the identity instead of tanh")                                                        \
  X(classification, int, 0, 0, 0, 1, "", "", "every target a 0/1 label: a sigmoid output scored by cross-entropy") \
  X(balance, int, 0, 0, 0, 1, "", "", "with classification: each target's rarer class weighted up") \
  X(calibrateProbabilities, int, 0, 0, 0, 1, "calibrate-probabilities", "calibrate_probabilities",           \
    "with classification: each target's probabilities Platt-scaled on the validation molecules")             \
  X(treesHead, int, 0, 0, 0, 1, "trees-head", "trees_head",                                                   \
    "boosted trees over RDKit descriptors and Morgan counts, averaged with each seed network; "        \
    "tarnel train, tarnel cv and Python turn it on when every molecule has SMILES")                 \
  X(treesAlone, int, 0, 0, 0, 1, "trees-alone", "trees_alone", "with treesHead: the trees predict alone")   \
  X(treesFeatures, int, 0, 0, 0, 1, "trees-features", "trees_features",                                       \
    "with treesHead: 1 adds BCUT2D, Gasteiger charge and functional-group counts to the trees' descriptors") \
  X(treesWeighted, int, 0, 0, 0, 1, "trees-weighted", "trees_weighted",                                       \
    "with treesHead: each seed model's prediction is 3/4 the trees' and 1/4 its network's, not their mean") \
  X(treesLearned, int, 0, 0, 0, 1, "trees-learned", "trees_learned",                                          \
    "with treesHead: each seed model has its own trees, which also read its network's learned descriptor") \
  X(treesRefit, int, 0, 0, 0, 1, "trees-refit", "trees_refit",                                                \
    "with treesHead: the trees learn again from the training and validation molecules for the rounds the validation chose") \
  X(descriptorInputs, int, 0, 0, 0, 1, "descriptor-inputs", "descriptor_inputs",                             \
    "the output network also sees RDKit's 2D descriptors of the molecule, scaled on the training molecules")

#define TARNEL_TRAINING_OPTIONS(X)                                                                            \
  X(weightDecay, double, 0, 0, 0, TARNEL_NO_LIMIT, "weight-decay", "weight_decay",                            \
    "decoupled weight decay: each update first shrinks every weight by rate x weightDecay of itself")       \
  X(dropout, double, 0, 0, 0, 0.9, "dropout", "dropout",                                                      \
    "share of the output network's hidden units dropped in each training step (none at prediction)")
