// Named points where a test may have the process killed outright (SIGKILL, as a power cut or an
// operator's kill would end it), to show that every moment of a multi-step operation leaves state
// the next run can finish. The point is armed by the environment variable ESF_KILL_AT naming it;
// without it a point costs one comparison.
#pragma once

// Ends the process at once when ESF_KILL_AT names this point.
void EsfFaultPoint(const char* name);
