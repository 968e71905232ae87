// The plug-in's well-known folders and files, computed once and kept for the life of the process
// (a version that cannot be read yet is asked again next time). Safe to call from any thread.
#pragma once

#include <string>

#include "nimbo/WinTypes.h"

class CPluginPaths {
public:
    // The application-data folder + "/nimbo/".
    static const std::u16string& DataFolder();
    // DataFolder() + "data/".
    static const std::u16string& DataSubFolder();
    static const std::u16string& LoginIni();
    static std::u16string StatisticsFile(int store);
    // The folder the daily log lives under: DataFolder() + "extensions/favorites".
    static std::u16string DailyLogBase();
    // The host executable's folder, joined with a file name (computed at each use).
    static std::u16string HostFolderFile(const char16_t* fileName);
    // The host executable's file name without folder and extension.
    static const std::u16string& HostBaseName();
    // "%d.%d.%d.%d" file versions; empty while they cannot be read.
    static std::u16string HostVersion();
    static std::u16string OwnVersion();
    // The plug-in's own module handle.
    static HMODULE OwnModule();
};
