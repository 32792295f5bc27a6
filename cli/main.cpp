// pixolo-convert: the terminal converter.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
    std::puts("Usage: pixolo-convert [options] FILE...\n"
              "Converts 24-bit bitmaps into MSX2 GRAPHIC 5 page images (.S60/.S61).");
    return 0;
  }
  std::fputs("pixolo-convert: conversion is not available in this build yet\n", stderr);
  return 2;
}
