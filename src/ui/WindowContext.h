#pragma once

class MessageService;
class Settings;
class WindowRegistry;

// What every window is given: the settings, the message and input boxes, and the other windows.
struct WindowContext {
    Settings& settings;
    MessageService& messages;
    WindowRegistry& windows;
};
