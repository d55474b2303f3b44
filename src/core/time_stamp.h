#pragma once
// Local time stamps for file names: "YYYY-MM-DD HH-MM-SS" (sorts in time order).
#include <ctime>
#include <string>

namespace core {

std::string time_stamp(std::time_t t);  // local time of t
std::string local_time_stamp();         // local time now

}  // namespace core
