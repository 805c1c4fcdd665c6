/*
 * Defines the log category for the program's warnings; debug and info messages are off by default.
 */
#include "settings/logging.h"

Q_LOGGING_CATEGORY(zorviLog, "zorvi", QtWarningMsg)
