#pragma once

#include "Connection.h"
#include "DataSource.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// Every engine the program knows, one entry each: how the settings and the admin tool's arguments
// name it, what it can do, and how it connects, creates and describes a database. A new engine is
// one more Connection class and one more entry here (and its value in DataSource::Engine).
struct Engine {
    DataSource::Engine id;
    const char* settingName; // the value of data/engine
    QStringList schemes;     // the starts of an argument that names one of its databases; none for files
    EngineTraits traits;
    std::function<std::unique_ptr<Connection>(const DataSource& source)> open;
    // Makes the new, empty database with the four tables (Connection::create's work for this engine).
    std::function<void(const DataSource& source, const std::function<void(Connection&)>& fill)> create;
    std::function<void(const DataSource& source)> check;
    std::function<QString(const QString& location)> describe;
};

namespace Engines {
const std::vector<Engine>& all();
const Engine& of(DataSource::Engine id);
// The engine a data/engine setting names, or nullptr.
const Engine* named(const QString& settingName);
// The engine for an admin tool argument: one whose scheme it starts with, else the file engine.
const Engine& forArgument(const QString& argument);
} // namespace Engines
