#pragma once

class Database;

// A small, realistic set of units, materials, participants and results for trying the program.
namespace DemoData {
void insert(Database& db);
}
