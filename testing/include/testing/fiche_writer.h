#pragma once

#include "frontend/db_files.h"

#include <string>
#include <vector>

// The database word files, one row a line, values after label words as the layout readers
// expect them, lines ending in CR LF.
std::string BuildDbIndex(const std::vector<CDbIndexRow>& rows);
// Text rows write the alignment words of their code (an unknown code is written centred).
std::string BuildDbLayout(const std::vector<CDbLayoutRow>& rows);
// A text row with readable defaults: page 1, size 100, black on white, 10,10 200x40, active.
CDbTextRow MakeDbTextRow(int number, int page = 1);
bool WriteDbFile(const std::string& hostPath, const std::string& text);
