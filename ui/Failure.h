#pragma once

#include "model/Failure.h"

#include <QString>
#include <exception>

// The support address the program was built with (JIYIN_SUPPORT_EMAIL);
// empty when none was given or it is a placeholder at a domain reserved for
// examples (example.org, .com, .net), which reaches nobody.
QString support_address();

// The fixed apology of every "警告" report, for the program's own failures:
// what to send to the support address (where there is one), and how to
// rescue the transcriptions.
QString send_log_msg();

// What went wrong, in words a user can act on, for the box under the
// apology: what a file is not and where it is damaged, or why a file could
// not be written. A failure nobody foresaw is named as the program's own,
// with its description, which is what the support address needs to see.
QString failure_cause(std::exception_ptr failure);
