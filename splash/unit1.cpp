// Splash window: filled in next.
