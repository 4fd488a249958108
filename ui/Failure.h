#pragma once

#include "model/Failure.h"

#include <QString>

// The fixed apology of every "警告" report: what to send to the support
// address, and how to rescue the transcriptions.
QString send_log_msg();
