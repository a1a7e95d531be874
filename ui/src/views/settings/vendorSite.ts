// Filled in when the page is built, from the same build setting that gives the host its site.
declare const __CORVEL_VENDOR_HOST__: string;

/** The host name of the vendor's web site, as the privacy text names it. */
export const VENDOR_SITE_HOST: string = __CORVEL_VENDOR_HOST__;
