#pragma once

#include "PlayerSettings.h"

#include <QSize>
#include <QString>

#include <functional>

class BrowserEngine;
class MediaService;
class MessageService;
class ProcessControl;
class Publication;
class ResourceObserver;
class ShellService;
class VolumeService;

// The services the screens use, handed to them at start. Production fills it with the real services;
// screen tests swap in recorders and a scripted media/volume double.
struct Platform {
    Publication* publication = nullptr; // where resources are read; null: none can be
    PlayerSettings settings;
    MessageService* messages = nullptr;
    ShellService* shell = nullptr;
    MediaService* media = nullptr;
    VolumeService* volume = nullptr;
    BrowserEngine* browser = nullptr; // null: browser boxes show nothing
    ProcessControl* process = nullptr;
    std::function<QSize()> screenSize;
    ResourceObserver* observer = nullptr; // null except in the publication checker
};
