# A lower room that includes a header of the room above it.
set(ROOMS low high)
set(LINKS_low)
set(LINKS_high low)
