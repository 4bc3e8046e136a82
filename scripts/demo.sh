#!/usr/bin/env bash
echo "The demo arrives with the TCP link; nothing to show yet."
