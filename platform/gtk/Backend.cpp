// The GTK backend of the platform layer; its pieces live beside this file.
