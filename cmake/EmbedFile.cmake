# cmake -DIN=<file> -DOUT=<source> -DNAMESPACE=<ns> -DSYMBOL=<name> -P EmbedFile.cmake
# Writes a source that holds the file's bytes as <ns>::<name> and <name>Size.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT}.tmp "#include <cstddef>\nnamespace ${NAMESPACE} {\nextern const unsigned char ${SYMBOL}[];\nextern const std::size_t ${SYMBOL}Size;\nconst unsigned char ${SYMBOL}[] = {${bytes}0};\nconst std::size_t ${SYMBOL}Size = ${size};\n}\n")
file(RENAME ${OUT}.tmp ${OUT})
