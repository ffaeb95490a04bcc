#pragma once

class DataSession;
class MessageService;
class Settings;
class WindowRegistry;

// What every window is given: the settings, the data side (record sources, shared or the window's
// own), the message and input boxes, and the other windows.
struct WindowContext {
    Settings& settings;
    DataSession& data;
    MessageService& messages;
    WindowRegistry& windows;
};
