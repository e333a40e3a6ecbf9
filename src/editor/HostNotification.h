#pragma once

class CorvaneProcessor;

// Tells the host that state outside the parameters changed, so it marks the session as
// edited. Skipped while the processor applies a host state or an undo snapshot (those are
// not user edits) and under the Audio Unit wrappers, which do not get this notice.
void notifyHostOfStateChange (CorvaneProcessor& processor);
