// Named points where a test may have the process killed outright (SIGKILL, as a power cut or an
// operator's kill would end it), to show that every moment of a multi-step operation leaves state
// the next run can finish; or held, to run another process to its end at that very moment. A point is
// armed by the environment variable ESF_KILL_AT or ESF_HOLD_AT naming it ("name", or "name@N" for its
// Nth pass); without them a point costs two look-ups of the environment. And points where a library
// call may be made to fail (ESF_FAIL_AT).
#pragma once

// Ends the process at once when ESF_KILL_AT names this point. When ESF_HOLD_AT names it, the process
// stops itself (SIGSTOP) there, once, and goes on when it is continued (SIGCONT).
void EsfFaultPoint(const char* name);

// True when ESF_FAIL_AT names this point ("name", or "name@N" for its Nth pass): the library call made
// there is taken as failed, so that a test can show the failure is told where no natural one can be
// brought about (a digest, an option the library refuses). Without the variable it costs one look-up.
bool EsfFailsAt(const char* name);
