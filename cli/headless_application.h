#pragma once
// Qt for a program that needs no display: the offscreen platform (after any
// platform the user chose, which is tried first), fonts from the system's
// font configuration, and Qt's own chatter kept off standard error.

#include <QGuiApplication>

#include <memory>

std::unique_ptr<QGuiApplication> startHeadlessApplication(const char* program);
