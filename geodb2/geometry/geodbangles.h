// Angle helpers of the geometry converters: conversion between the
// parametric and the polar angle of an ellipse, and a sine/cosine pair that
// is exact at the multiples of pi/6 and pi/4 (so that rotated text offsets
// and arc end points land on round numbers).
#pragma once

// The polar angle of the point at parametric angle t of an ellipse with
// semi-axes P (x) and S (y) is convertEllipseAngle(t, S, P); the parametric
// angle of polar angle theta is convertEllipseAngle(theta, P, S).  Only the
// ratio of a to b matters.  Equal axes return the angle unchanged.
double convertEllipseAngle(double angle, double a, double b);

// Sine and cosine of an angle in radians, exact at 0 and at every multiple
// of pi/6 and pi/4.  Both outputs are written on every call.
void sinCosExact(double angle, double& sine, double& cosine);
