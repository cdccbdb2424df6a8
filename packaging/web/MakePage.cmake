# Writes the page (PAGE to OUTPUT) with the size of the program (WASM), for
# the loading progress, and the window's caption (CAPTION) as the page's
# title, which the browser's tab carries.
set(QUIVELLA_WINDOW_CAPTION "${CAPTION}")
file(SIZE ${WASM} QUIVELLA_WASM_SIZE)
configure_file(${PAGE} ${OUTPUT} @ONLY)
