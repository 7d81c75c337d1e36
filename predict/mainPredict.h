#pragma once
// The prediction program's run sequence, callable in-process by tests.
int runPredict(int argc, char** argv);
