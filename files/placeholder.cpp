// Placeholder until the files layer lands; delete when any other files/*.cpp exists.
