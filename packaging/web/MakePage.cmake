# Writes the page (PAGE to OUTPUT) with the size of the program (WASM), for
# the loading progress, the window's caption (CAPTION) as the page's title,
# which the browser's tab carries, and the name of the page in one file
# (ONE_FILE), which the folder's page opened from disk points to.
set(QUIVELLA_WINDOW_CAPTION "${CAPTION}")
set(QUIVELLA_ONE_FILE "${ONE_FILE}")
file(SIZE ${WASM} QUIVELLA_WASM_SIZE)
configure_file(${PAGE} ${OUTPUT} @ONLY)
