#pragma once

class Connection;

namespace DemoData {
// Writes the demo units, materials, participants and results into empty tables, in one transaction.
void insert(Connection& db);
} // namespace DemoData
