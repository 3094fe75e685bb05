#pragma once
// The fault report a crash log holds, for writers of crash logs of their own (the interface's request
// handler). Kept out of errors.h, which nearly every file includes.
#include <exception>
#include <string>

namespace kvbase::errors {

// The fault's type, message, nested causes and the stack where known, as the crash log writes them.
std::string exception_report(std::exception_ptr exc);

}  // namespace kvbase::errors
