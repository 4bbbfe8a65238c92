// Linked with one layer's every object and the layers it may use; never run.
int main() { return 0; }
