/*
 * Defines the category behind zorviLog; debug and info messages are off by default.
 */
#include "engine/logging.h"

Q_LOGGING_CATEGORY(zorviLog, "zorvi", QtWarningMsg)
