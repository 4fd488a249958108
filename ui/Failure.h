#pragma once

#include <QString>
#include <exception>

// The fixed apology of every "警告" report: what to send to the support
// address, and how to rescue the transcriptions.
QString send_log_msg();

// A failure's description for standard error and the change log: the kind of
// the exception and its message, e.g. "std::runtime_error: cannot read".
QString describe_failure(std::exception_ptr failure);
