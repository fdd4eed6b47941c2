/*
 * Reports scene files that cannot be loaded by throwing Velmora::CException, with the file name
 * and offset where the caller has them.
 */
#include "db_error.h"

#include <string>

#include "platform/exception.h"

void RaiseInvalidDbFile() {
    throw Velmora::CException("Load, invalid .db file");
}

void RaiseDbFileError(const char* fileName, const char* what, size_t offset) {
    throw Velmora::CException(std::string(fileName) + ":\nLoad, invalid .db file (" + what +
                              " at offset " + std::to_string(offset) + ")");
}
