#include "db_error.h"

#include <stdexcept>
#include <string>

void RaiseInvalidDbFile() {
    throw std::runtime_error("Load, invalid .db file");
}

void RaiseDbFileError(const char* fileName, const char* what, size_t offset) {
    throw std::runtime_error(std::string(fileName) + ":\nLoad, invalid .db file (" + what +
                             " at offset " + std::to_string(offset) + ")");
}
