#pragma once

namespace vandrel {

// Settings of the process itself, made once at the start: a run that crashes writes no core
// dump into the node folder (the caller's data would be in it) and waits for nobody.
void guardProcess();

}  // namespace vandrel
