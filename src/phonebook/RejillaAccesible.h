#pragma once

namespace pulsara
{

// Lets screen readers read the phone book grid as a table: its cells by row and column,
// the column titles, the selected rows and the current cell. Cells are made when asked for
// and dropped when the rows change. Installed once, by the first grid made.
void instalarRejillaAccesible();

} // namespace pulsara
