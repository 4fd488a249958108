#pragma once

#include <QString>
#include <exception>

// A failure's description for standard error and the change log: the kind of
// the exception and its message, e.g. "std::runtime_error: cannot read".
// In the core because the import logs the failures of single rows itself.
QString describe_failure(std::exception_ptr failure);

// The reason a system call gave (an errno value), in Chinese for the reasons
// a user meets with files and folders, otherwise in the system's words.
QString system_error_text(int code);
