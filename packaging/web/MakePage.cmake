# Writes the page (PAGE to OUTPUT) with the size of the program (WASM), for
# the loading progress, the window's size at 96 dpi from the stored layout
# (LAYOUT), below which the page scrolls rather than cut it off, and the
# window's caption (CAPTION) as the page's title.
set(QUIVELLA_WINDOW_CAPTION "${CAPTION}")
file(SIZE ${WASM} QUIVELLA_WASM_SIZE)
file(READ ${LAYOUT} layout)
string(JSON width GET ${layout} client width)
string(JSON height GET ${layout} client height)
string(JSON design GET ${layout} designDotsPerInch)
# The menu bar lies above the client area.
math(EXPR QUIVELLA_WEB_MIN_WIDTH "(${width} * 96 + ${design} - 1) / ${design}")
math(EXPR QUIVELLA_WEB_MIN_HEIGHT "(${height} * 96 + ${design} - 1) / ${design} + 32")
configure_file(${PAGE} ${OUTPUT} @ONLY)
