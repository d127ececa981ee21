#pragma once

namespace tunvell {

// Qt 6.4's bridge to the accessibility bus (AT-SPI) ends the program when a
// client asks for all properties of an accessible object at once
// (org.freedesktop.DBus.Properties.GetAll): it reads a second argument that
// such a call does not have. Screen readers and test tools built on some
// D-Bus libraries ask exactly that. Once the bridge is up, this puts a guard
// in front of it that lets through every well-formed call and leaves the rest
// to Qt D-Bus, which answers them with an error as it does for any unknown
// call. The guard also answers what the bridge cannot: the text of a value
// (a slider's time or share). Where the bridge never starts, nothing happens.
void GuardAccessibilityBus();

}  // namespace tunvell
