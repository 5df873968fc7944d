// A peer that vanishes must not kill the tool: libcapi20's remote module writes to its server's
// socket with no way to ask for MSG_NOSIGNAL, so a server gone mid-job would raise SIGPIPE. Both
// programs ignore the signal at start-up; the write then fails with EPIPE, which the library
// reports and the session's waits turn into the job's failure.
#pragma once

void IgnoreBrokenPipes();
