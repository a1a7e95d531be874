/** The version the page shows; the host's packaged version (2.0.6) is for the update check. */
export const APP_VERSION = '2.0';
