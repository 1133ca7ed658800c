# A lower room that includes a header of the room above it; a higher room that includes a private
# header of the room below it.
set(ROOMS low high)
set(LINKS_low)
set(LINKS_high low)
