#pragma once

#include <string>

#include "pins/pin_list.h"

namespace pinwright {

// The pins as a table that reads back as the same pins: a header naming
// the columns any pin uses, then one line per pin in the order its table
// gave them, each field quoted only where it must be.
std::string pin_table_text(const pin_list& list);

}  // namespace pinwright
