#pragma once

// The graphic print of a listing: its pages drawn on a QPrinter (any
// installed printer, or a PDF file) in a fixed-pitch font, the 80-column
// listing centred on the printable area, with the boxes, rules, column
// separators, the grey header band and the page numbers of the layout.

#include <QString>
#include <functional>
#include <string>

#include "exchange/listing.h"

class QPrinter;

namespace orvel::exchange {

// Prints `listing` of `table` on `printer`, which is set up already (its
// output, its document name). `page_done` hears of each page printed.
// False with `error` when the printer cannot be used or a page fails.
bool print_listing(QPrinter& printer, const std::string& listing, ListingTable table,
                   const std::function<void(int page)>& page_done, QString& error);

}  // namespace orvel::exchange
